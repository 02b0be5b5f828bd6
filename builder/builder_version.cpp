// Version of the builder, printed by --help.
extern const char kBuilderVersion[] = "tevo-build 0.1";
