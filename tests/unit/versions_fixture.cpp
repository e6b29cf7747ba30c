// Symbols for the version-definition fixtures (system_libs.cmake).
extern "C" {
int one() { return 1; }
int two() { return 2; }
int three() { return 3; }
int four() { return 4; }
}
