/* The kernels' reference run under qemu-mips-static: every integer and float
   kernel over the same input tables as the tests, one result per line. */
#include <stdio.h>
#include <string.h>

#include "kernels.h"

static const int ints[] = {0, 1, -1, 7, -13, 255, 0x7FFFFFFF, (int)0x80000000u, 12345678, -987654, 31, 33};
static const float floats[] = {0.0f, 1.5f, -2.25f, 3.0e7f, -1.0e-3f, 1234.5678f};

int main(void) {
    typedef int (*Fn)(int, int);
    static const Fn fns[] = {k_add, k_sub, k_mul, k_shifts, k_compare, k_bits, k_mul_high};
    const int n = (int)(sizeof ints / sizeof ints[0]);
    for (unsigned f = 0; f < sizeof fns / sizeof fns[0]; f++)
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) printf("%d\n", fns[f](ints[i], ints[j]));
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            printf("%u %u\n", k_divu((unsigned)ints[i], (unsigned)ints[j]), k_modu((unsigned)ints[i], (unsigned)ints[j]));
    const int m = (int)(sizeof floats / sizeof floats[0]);
    for (int i = 0; i < m; i++)
        for (int j = 0; j < m; j++) {
            float s = k_fadd(floats[i], floats[j]);
            double d = k_dmul_sub(floats[i], floats[j]);
            unsigned sb;
            unsigned long long db;
            memcpy(&sb, &s, 4);
            memcpy(&db, &d, 8);
            printf("%08x %016llx %d\n", sb, db, k_fcompare(floats[i], floats[j]));
        }
    return 0;
}
