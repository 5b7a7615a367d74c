// The kernels compiled for the console (as a mod) and for the host.
#pragma once

struct Particle;
struct Packed;

int k_add(int a, int b);
int k_sub(int a, int b);
int k_mul(int a, int b);
int k_div(int a, int b);
unsigned k_gcd(unsigned a, unsigned b);
