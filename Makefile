# The two commands for a fresh machine. Each first installs, with apt-get, what
# this machine lacks of what it needs (tools/packages lists it), then runs the
# CMake workflow. With the packages present the CMake presets do the same work:
# `cmake --workflow --preset example` and `cmake --workflow --preset test`.
.PHONY: example test benchmark install

# Where `make install` puts the program: PREFIX/bin/truv, with its manual page,
# documentation and example areas under PREFIX/share.
PREFIX ?= $(HOME)/.local

# Build TRUV alone and run the example police area; the report on the screen,
# the plan saved as build/metro-plan.db.
example:
	tools/install-missing program
	cmake --workflow --preset example

# Build everything and run every test.
test:
	tools/install-missing program tests
	cmake --workflow --preset test

# Build the benchmarks and what the import benchmark compares against.
benchmark:
	tools/install-missing program tests benchmark
	cmake --workflow --preset test

# Build the program and install it into PREFIX (~/.local unless given), so that
# `truv` runs from any folder once PREFIX/bin is on the PATH.
install:
	tools/install-missing program
	test -f build/CMakeCache.txt || cmake --preset example
	cmake --build build --target truv
	cmake --install build --prefix "$(PREFIX)"
