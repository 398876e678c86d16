# The two commands for a fresh machine. Each first installs, with apt-get, what
# this machine lacks of what it needs (tools/packages lists it), then runs the
# CMake workflow. With the packages present the CMake presets do the same work:
# `cmake --workflow --preset example` and `cmake --workflow --preset test`.
.PHONY: example test benchmark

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
