/* The cost every hand-over pays before it can say anything: a process that starts and ends,
   linked against the C library alone. */
int main(void)
{
    return 0;
}
