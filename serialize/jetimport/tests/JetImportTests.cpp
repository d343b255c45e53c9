// Defines one zero-initialised global integer that other translation units can name.
int x;
