# Hand-written kernels for the instructions o32 C never produces: 64-bit
# arithmetic on whole registers, doubleword loads and stores, partial
# doubleword accesses, likely branches, a call by register and a tail call.
    .set noreorder
    .set noat
    .set gp=64
    .text

# a_dadd(a0 = pointer to two doublewords) -> v0:v1 = sum (high, low words)
    .globl a_dadd
    .type a_dadd, @function
a_dadd:
    ld      $t0, 0($a0)
    ld      $t1, 8($a0)
    daddu   $t2, $t0, $t1
    dsra32  $v0, $t2, 0
    sll     $v1, $t2, 0
    jr      $ra
    nop
    .size a_dadd, .-a_dadd

# a_dshifts(a0 = pointer to a doubleword, a1 = amount): stores three shifts
# after the input.
    .globl a_dshifts
    .type a_dshifts, @function
a_dshifts:
    ld      $t0, 0($a0)
    dsllv   $t1, $t0, $a1
    sd      $t1, 8($a0)
    dsrl32  $t2, $t0, 4
    sd      $t2, 16($a0)
    dsll    $t3, $t0, 7
    dsra    $t3, $t3, 3
    jr      $ra
    sd      $t3, 24($a0)
    .size a_dshifts, .-a_dshifts

# a_dmul(a0 = pointer to two doublewords): stores lo and hi of dmultu, then
# the quotient and remainder of ddiv.
    .globl a_dmul
    .type a_dmul, @function
a_dmul:
    ld      $t0, 0($a0)
    ld      $t1, 8($a0)
    dmultu  $t0, $t1
    mflo    $t2
    mfhi    $t3
    sd      $t2, 16($a0)
    sd      $t3, 24($a0)
    beq     $t1, $zero, 1f
    nop
    ddiv    $zero, $t0, $t1
    mflo    $t2
    mfhi    $t3
    sd      $t2, 32($a0)
    sd      $t3, 40($a0)
1:  jr      $ra
    nop
    .size a_dmul, .-a_dmul

# a_unaligned_ld(a0 = any address) -> the doubleword there, split into v0:v1
    .globl a_unaligned_ld
    .type a_unaligned_ld, @function
a_unaligned_ld:
    ldl     $t0, 0($a0)
    ldr     $t0, 7($a0)
    dsra32  $v0, $t0, 0
    jr      $ra
    sll     $v1, $t0, 0
    .size a_unaligned_ld, .-a_unaligned_ld

# a_unaligned_sd(a0 = any address, a1:a2 = high and low words)
    .globl a_unaligned_sd
    .type a_unaligned_sd, @function
a_unaligned_sd:
    dsll32  $t0, $a1, 0
    dsll32  $t1, $a2, 0
    dsrl32  $t1, $t1, 0
    or      $t0, $t0, $t1
    sdl     $t0, 0($a0)
    jr      $ra
    sdr     $t0, 7($a0)
    .size a_unaligned_sd, .-a_unaligned_sd

# a_count_likely(a0 = n) -> v0 = n with a loop closed by a likely branch
    .globl a_count_likely
    .type a_count_likely, @function
a_count_likely:
    move    $v0, $zero
    blez    $a0, 2f
    nop
1:  addiu   $a0, $a0, -1
    bnel    $a0, $zero, 1b
    addiu   $v0, $v0, 1
    addiu   $v0, $v0, 1
2:  jr      $ra
    nop
    .size a_count_likely, .-a_count_likely

# a_call_other_link(a0, a1) -> v0 = a0 + a1 through a call by register
    .globl a_call_other_link
    .type a_call_other_link, @function
a_call_other_link:
    addiu   $sp, $sp, -8
    sw      $ra, 0($sp)
    lui     $t0, %hi(a_leaf_add)
    addiu   $t0, $t0, %lo(a_leaf_add)
    jalr    $t0
    nop
    lw      $ra, 0($sp)
    jr      $ra
    addiu   $sp, $sp, 8
    .size a_call_other_link, .-a_call_other_link

# A leaf: v0 = a0 + a1.
    .globl a_leaf_add
    .type a_leaf_add, @function
a_leaf_add:
    jr      $ra
    addu    $v0, $a0, $a1
    .size a_leaf_add, .-a_leaf_add

# a_tail(a0, a1) -> a_leaf_add reached by a jump that never returns here
    .globl a_tail
    .type a_tail, @function
a_tail:
    j       a_leaf_add
    nop
    .size a_tail, .-a_tail

# a_word_ops(a0 = pointer): lwu, dadd with overflow-free values, daddiu, dsub
    .globl a_word_ops
    .type a_word_ops, @function
a_word_ops:
    lwu     $t0, 0($a0)
    lw      $t1, 4($a0)
    dsubu   $t2, $t0, $t1
    daddiu  $t2, $t2, -3
    sd      $t2, 8($a0)
    dsrav   $t3, $t1, $t0
    dsrlv   $t4, $t1, $t0
    sd      $t3, 16($a0)
    jr      $ra
    sd      $t4, 24($a0)
    .size a_word_ops, .-a_word_ops

# a_float_bits(a0 = pointer): moves a double's bits through dmtc1 / dmfc1 and
# adds one in double precision.
    .globl a_float_bits
    .type a_float_bits, @function
a_float_bits:
    ld      $t0, 0($a0)
    dmtc1   $t0, $f2
    lui     $t1, 0x3FF0
    dsll32  $t1, $t1, 0
    dmtc1   $t1, $f4
    add.d   $f6, $f2, $f4
    dmfc1   $t2, $f6
    jr      $ra
    sd      $t2, 8($a0)
    .size a_float_bits, .-a_float_bits
