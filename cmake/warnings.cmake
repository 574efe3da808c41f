# Every target of ours compiles with these; generated tables opt out file by file.
add_compile_options(-Wall -Wextra -Wpedantic)
