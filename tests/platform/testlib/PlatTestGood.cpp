// A library the loading tests open.
extern "C" int PlatTestAnswer() { return 42; }
