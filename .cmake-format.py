# The CMake files' check (cmake-lint of Debian's cmake-format): the C++ sources' 120 columns.
with section("format"):
    line_width = 120

with section("lint"):
    # A function says what it does in the comment above it, a custom command or target in its
    # comment as well; the folder function has many steps.
    disabled_codes = ["C0111", "C0113", "R0912", "R0915"]
    # Variables: lower case in the folders, the parsed arguments' upper-case prefixes in the functions.
    local_var_pattern = "[A-Za-z][A-Za-z0-9_]+"
    private_var_pattern = "[a-z_][a-z0-9_]+"
    public_var_pattern = "[A-Za-z][A-Za-z0-9_]+"
