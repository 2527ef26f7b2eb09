/* A small library opened through generated stubs by the loader tests. The weights make a
 * swapped or clobbered argument show in the result. */
#include <stdarg.h>

int probe_sum8(int a, int b, int c, int d, int e, int f, int g, int h)
{
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}

double probe_mixed(int a, double x1, long b, double x2, double x3, double x4, double x5, double x6, double x7,
                   double x8, double x9, int c, double x10)
{
    return a + 2 * x1 + 3 * b + 4 * x2 + 5 * x3 + 6 * x4 + 7 * x5 + 8 * x6 + 9 * x7 + 10 * x8 + 11 * x9 + 12 * c +
           13 * x10;
}

/* Variadic: the caller's %al (vector registers used) must reach the callee untouched. */
double probe_vsum(int n, ...)
{
    va_list ap;
    double sum = 0;
    va_start(ap, n);
    for (int i = 0; i < n; ++i)
        sum += (i + 1) * va_arg(ap, double);
    va_end(ap);
    return sum;
}

static int probe_calls;

int probe_count(void)
{
    return __atomic_add_fetch(&probe_calls, 1, __ATOMIC_SEQ_CST);
}
