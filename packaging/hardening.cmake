# The hardening that Debian's own packages are built with, for the optimised
# builds that the package is made from: fortified string and memory
# functions, stack protection, position-independent executables, and
# relocations read-only and bound at start. The sanitizer and fuzzing
# builds go without: their own instrumentation does the checking and does
# not mix with fortified functions.
option(ORVANE_HARDEN "Build Release and RelWithDebInfo with hardening flags" ON)

if(ORVANE_HARDEN AND NOT ORVANE_SANITIZE AND NOT ORVANE_FUZZ)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # Fortification needs the optimiser: only where the build optimises.
  set(optimised "$<CONFIG:Release,RelWithDebInfo>")
  target_compile_options(orvane_flags INTERFACE
    "$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
    -fstack-protector-strong)
  target_link_options(orvane_flags INTERFACE "LINKER:-z,relro,-z,now")
endif()
