# printStackLog names the functions of the program itself, which needs them in its dynamic
# symbol table.
target_link_options(${target} INTERFACE -rdynamic)
