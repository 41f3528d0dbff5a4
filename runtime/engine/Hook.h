// Hooks: where a lower file must reach a higher one.
//
// The sub-folders of runtime/ stack (engine, system, protocols, can, io,
// display, device), and blocks/ and controllers/ stand on all of them; an
// include or a call never points up. Where a lower file needs something only
// a higher one can do, the lower file declares a Hook and calls through it,
// and the higher file fills it during static initialisation with a
// HookRegistrar, as a block type enters its row with BlockTypeRegistrar:
//
//   lower.h    extern Hook<void (*)()> EngineeringIoClearHook;
//   lower.cpp  constinit Hook<void (*)()> EngineeringIoClearHook;
//              ... EngineeringIoClearHook();
//   higher.cpp const HookRegistrar IoClear(EngineeringIoClearHook, &ClearEngineeringIo);
//
// A hook is constant-initialised empty (define it constinit) before any
// registrar runs, whatever the order of the files' initialisers, and it is
// not device state: a device reset leaves it alone. Calling an empty hook
// does nothing and gives a value-initialised result; a second registration
// stops the program at start-up, as a type registered twice does.
#pragma once

#include <type_traits>
#include <utility>

template <typename Fn>
struct Hook {
  static_assert(std::is_pointer_v<Fn> && std::is_function_v<std::remove_pointer_t<Fn>>,
                "a hook holds a plain function pointer");
  Fn fn = nullptr;

  explicit operator bool() const { return fn != nullptr; }

  template <typename... Args>
  auto operator()(Args&&... args) const {
    using Result = decltype(fn(std::forward<Args>(args)...));
    if constexpr (std::is_void_v<Result>) {
      if (fn != nullptr) fn(std::forward<Args>(args)...);
    } else {
      return fn != nullptr ? fn(std::forward<Args>(args)...) : Result{};
    }
  }
};

// Stops the program with a message naming the second registration.
[[noreturn]] void HookRegisteredTwice();

template <typename Fn>
struct HookRegistrar {
  HookRegistrar(Hook<Fn>& hook, Fn fn) {
    if (hook.fn != nullptr) HookRegisteredTwice();
    hook.fn = fn;
  }
};

// TypeRows: a table of one row per block type that the type files enter at
// start-up (a controller's layout, a program generator's kind), read by the
// shared code that must not name the type files. Like a hook it is
// constant-initialised empty (define it constinit); a row entered twice, or
// for a type out of range, stops the program with a message naming it.
[[noreturn]] void RowRegisteredTwice(const char* what, int type);

template <typename Row, int Count>
struct TypeRows {
  const Row* rows[Count] = {};

  void Enter(int type, const Row& row, const char* what) {
    if (type < 0 || type >= Count || rows[type] != nullptr) RowRegisteredTwice(what, type);
    rows[type] = &row;
  }
  const Row* Of(int type) const { return type >= 0 && type < Count ? rows[type] : nullptr; }
};
