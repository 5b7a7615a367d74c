#include <benchmark/benchmark.h>
int paint_bench_placeholder;
