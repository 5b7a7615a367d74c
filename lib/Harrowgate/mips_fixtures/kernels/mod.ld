/* A mod image: text, read-only data and data one after the other from
   0x81000000, with the zero-filled data last. */

SECTIONS {
  . = 0x81000000;
  .text : { *(.text .text.*) }
  . = ALIGN(16);
  .rodata : { *(.rodata .rodata.* .rodata.cst*) }
  . = ALIGN(16);
  .data : { *(.data .data.* .sdata .sdata.*) }
  .bss : { *(.sbss .sbss.* .bss .bss.* COMMON) }
  /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.mdebug*) *(.note*) *(.eh_frame) }
}
