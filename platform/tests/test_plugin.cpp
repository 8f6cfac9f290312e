// A plug-in for the shared-library test.
extern "C" int TestPlugAnswer() { return 42; }
