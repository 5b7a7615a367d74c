// Float and double kernels, compiled for the console and for the host.
#include "kernels.h"

float k_fadd(float a, float b) { return a + b; }
float k_fmul_add(float a, float b, float c) { return a * b + c; }
float k_fdiv(float a, float b) { return a / b; }
double k_dadd(double a, double b) { return a + b; }
double k_dmul_sub(double a, double b) { return a * b - b; }
double k_ddiv(double a, double b) { return a / b; }
float k_fsqrt(float a) { return __builtin_sqrtf(a); }
double k_dsqrt(double a) { return __builtin_sqrt(a); }
float k_fabs_neg(float a) { return -__builtin_fabsf(a); }
int k_ftoi(float a) { return (int)a; }
float k_itof(int a) { return (float)a; }
double k_ftod(float a) { return (double)a * 0.5; }
float k_dtof(double a) { return (float)a; }
int k_dtoi(double a) { return (int)a; }
double k_itod(int a) { return (double)a; }
int k_fcompare(float a, float b) { return (a < b) + 2 * (a <= b) + 4 * (a == b); }
int k_dcompare(double a, double b) { return (a < b) + 2 * (a <= b) + 4 * (a == b); }

// A dot product over guest arrays.
float k_fdot(const float* a, const float* b, int n) {
    float s = 0.0f;
    for (int i = 0; i < n; i++) s += a[i] * b[i];
    return s;
}

// A polynomial with constants from .rodata.
double k_poly(double x) { return ((0.25 * x - 1.5) * x + 3.125) * x - 7.0; }
