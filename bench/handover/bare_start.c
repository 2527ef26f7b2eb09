/* The cost every hand-over pays before it can say anything: a process that starts and ends,
   linked whole as the launcher is, so that no shared library is loaded. */
int main(void)
{
    return 0;
}
