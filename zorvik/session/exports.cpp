// The shared library is built from the core; this file only gives it a source of its own.
