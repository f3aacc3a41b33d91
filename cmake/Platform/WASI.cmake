# CMake's platform file for WASI, which CMake does not ship: without one it prints a notice and
# copies the cache at every configure. The game module needs nothing past CMake's generic defaults.
set(WASI 1)
