# The assembly kernels are a mod with nothing but its own functions.
export a_dadd
