add_library(tovira_warnings INTERFACE)
target_compile_options(tovira_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wno-missing-field-initializers)
