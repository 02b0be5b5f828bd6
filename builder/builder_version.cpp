// Version of the builder, printed by --version and --help. The number is the
// project's one version, set in the top-level CMakeLists.txt.
extern const char kBuilderVersion[] = "tevo-build " TEVO_VERSION;
