// The kernels compiled for the console (as a mod) and for the host.
#pragma once

struct Particle;
struct Packed;

#ifdef __cplusplus
extern "C" {
#endif
int k_add(int a, int b);
int k_div(int a, int b);
unsigned k_gcd(unsigned a, unsigned b);
#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
extern "C" {
#endif
// The kernels the tests run translated and natively.
int k_sub(int a, int b);
int k_mul(int a, int b);
int k_mod(int a, int b);
unsigned k_divu(unsigned a, unsigned b);
unsigned k_modu(unsigned a, unsigned b);
int k_shifts(int a, int b);
int k_compare(int a, int b);
int k_bits(int a, int b);
int k_mul_high(int a, int b);
long long k_ll_add(long long a, long long b);
long long k_ll_mul(long long a, long long b);
long long k_ll_shift(long long a, int s);
unsigned long long k_ull_shift(unsigned long long a, int s);
int k_ll_compare(long long a, long long b);
int k_fib(int n);
int k_switch(int op, int a, int b);
int k_two_switches(int x, int y);
int k_struct_step(struct Particle* p, int count);
int k_unaligned_sum(const struct Packed* p);
void k_unaligned_store(struct Packed* p, int value);
void k_copy_bytes(unsigned char* dst, const unsigned char* src, int n);
int k_call_through(int which, int a, int b);
int k_tail(int a, int b);
int k_sum_array(const int* values, int n);
int k_globals(int v);
float k_fadd(float a, float b);
float k_fdiv(float a, float b);
double k_dadd(double a, double b);
double k_dmul_sub(double a, double b);
double k_ddiv(double a, double b);
float k_fsqrt(float a);
double k_dsqrt(double a);
float k_fabs_neg(float a);
int k_ftoi(float a);
float k_itof(int a);
double k_ftod(float a);
float k_dtof(double a);
int k_dtoi(double a);
double k_itod(int a);
int k_fcompare(float a, float b);
int k_dcompare(double a, double b);
double k_poly(double x);
#ifdef __cplusplus
}
#endif
