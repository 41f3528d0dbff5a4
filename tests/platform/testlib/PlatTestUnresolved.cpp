// A library that needs a symbol no other library provides.
extern "C" int PlatTestNobodyHasThis();
extern "C" int PlatTestCallsMissing() { return PlatTestNobodyHasThis(); }
