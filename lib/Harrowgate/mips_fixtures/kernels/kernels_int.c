// Integer kernels: plain C that the tests compile for the console (at -O0 and
// -O2) and for the host, so both results can be compared.
#include "kernels.h"

int k_add(int a, int b) { return a + b; }
int k_sub(int a, int b) { return a - b; }
int k_mul(int a, int b) { return a * b; }
int k_div(int a, int b) { return b == 0 ? 0 : a / b; }
int k_mod(int a, int b) { return b == 0 ? 0 : a % b; }
unsigned k_divu(unsigned a, unsigned b) { return b == 0 ? 0 : a / b; }
unsigned k_modu(unsigned a, unsigned b) { return b == 0 ? 0 : a % b; }
int k_shifts(int a, int b) { return (a << (b & 31)) ^ (a >> (b & 7)) ^ (int)((unsigned)a >> ((b >> 3) & 31)); }
int k_compare(int a, int b) { return (a < b) + 2 * ((unsigned)a < (unsigned)b) + 4 * (a == b) + 8 * (a >= 7); }
int k_bits(int a, int b) { return (a & b) | ((a ^ b) & 0x5A5A) | ~(a | 0x0F0F0000); }
int k_mul_high(int a, int b) { return (int)(((long long)a * b) >> 32); }

long long k_ll_add(long long a, long long b) { return a + b; }
long long k_ll_mul(long long a, long long b) { return a * b; }
long long k_ll_shift(long long a, int s) { return (a << (s & 63)) ^ (a >> ((s + 3) & 63)); }
unsigned long long k_ull_shift(unsigned long long a, int s) { return a >> (s & 63); }
int k_ll_compare(long long a, long long b) {
    return (a < b) + 2 * (a == b) + 4 * ((unsigned long long)a > (unsigned long long)b);
}

int k_fib(int n) { return n < 2 ? n : k_fib(n - 1) + k_fib(n - 2); }
unsigned k_gcd(unsigned a, unsigned b) { return b == 0 ? a : k_gcd(b, a % b); }

// Dense switches become jump tables; two in one function give two tables.
int k_switch(int op, int a, int b) {
    switch (op) {
    case 0: return a + b;
    case 1: return a - b;
    case 2: return a * b;
    case 3: return a & b;
    case 4: return a | b;
    case 5: return a ^ b;
    case 6: return a << (b & 31);
    case 7: return b == 0 ? 0 : a / b;
    default: return -1;
    }
}

int k_two_switches(int x, int y) {
    int r;
    switch (x) {
    case 10: r = 3; break;
    case 11: r = 17; break;
    case 12: r = y + 1; break;
    case 13: r = y * 3; break;
    case 14: r = 99; break;
    case 15: r = y - 8; break;
    default: r = 0; break;
    }
    switch (y & 7) {
    case 0: r += 1000; break;
    case 1: r -= 7; break;
    case 2: r *= 5; break;
    case 3: r ^= 0x55; break;
    case 4: r = r >> 1; break;
    case 5: r += y; break;
    default: r += 2; break;
    }
    return r;
}

// Structures: a copy, field updates and an array walk through a pointer.
struct Particle {
    int x, y;
    short vx, vy;
    unsigned char life;
    signed char spin;
};

int k_struct_step(struct Particle* p, int count) {
    int alive = 0;
    for (int i = 0; i < count; i++) {
        struct Particle q = p[i];
        q.x += q.vx;
        q.y += q.vy;
        q.vy = (short)(q.vy - 1);
        if (q.life) q.life--;
        q.spin = (signed char)(q.spin * 2);
        p[i] = q;
        alive += q.life != 0;
    }
    return alive;
}

// Unaligned copies: packed fields that the compiler reads with partial loads.
struct __attribute__((packed)) Packed {
    char tag;
    int value;
    short half;
    long long wide;
};

int k_unaligned_sum(const struct Packed* p) { return p->tag + p->value + p->half + (int)(p->wide >> 8); }
void k_unaligned_store(struct Packed* p, int value) {
    p->value = value;
    p->half = (short)(value >> 3);
    p->wide = (long long)value * 3;
}

void k_copy_bytes(unsigned char* dst, const unsigned char* src, int n) {
    for (int i = 0; i < n; i++) dst[i] = src[i];
}

// Calls through a register and tail calls.
typedef int (*BinaryOp)(int, int);
static const BinaryOp kOps[4] = {k_add, k_sub, k_mul, k_div};
int k_call_through(int which, int a, int b) { return kOps[which & 3](a, b); }
int k_tail(int a, int b) { return k_gcd((unsigned)a, (unsigned)b); }

int k_sum_array(const int* values, int n) {
    int s = 0;
    for (int i = 0; i < n; i++) s += values[i];
    return s;
}

// Data in .data and .bss, reached through high/low address halves.
int g_counter = 5;
int g_scratch[4];
int k_globals(int v) {
    g_scratch[v & 3] += v;
    g_counter += g_scratch[v & 3];
    return g_counter;
}
