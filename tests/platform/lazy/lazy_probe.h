/*
 * Declares the probe functions to C++ callers with C linkage, matching the unmangled names of the
 * C definitions.
 */
#pragma once
extern "C" {
int probe_sum8(int a, int b, int c, int d, int e, int f, int g, int h);
double probe_mixed(int a, double x1, long b, double x2, double x3, double x4, double x5, double x6, double x7,
                   double x8, double x9, int c, double x10);
double probe_vsum(int n, ...);
int probe_count(void);
}
