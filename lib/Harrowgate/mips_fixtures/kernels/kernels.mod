# The mod side of the kernels: what the converter writes beside the sections.
# Symbols named here are linked at placeholder addresses (--defsym) and become
# imports, events or game references; the rest are functions of the mod.
game 0x00001000 0x80100000 0x00010000
dependency dep_mod
import dep_add dep_mod
dependency_event dep_mod dep_ready
event kernel_event
export k_add
export k_use_import
callback dep_mod dep_ready k_on_ready
replace k_replacement 0x00001000 0x80100040 0
hook k_hook 0x00001000 0x80100080 1
