// The cost every hand-over pays before it can say anything: a process that starts and ends.
int main()
{
    return 0;
}
