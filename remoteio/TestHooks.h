// Commands for headless runs, enabled by VL500_TEST_HOOKS=<file> (read once
// at start) and sent as WM_COPYDATA text:
//
//   command                      effect                              result
//   "type <slot> <id> <text>"    the field's text replaced as by a   1
//                                user (modified mark, edit timer)
//   "click <slot> <id>"          a click on the check box            1
//   "dump"                       the state below written to <file>   1
//
// Slot and id are decimal numbers without sign or blanks around them; the
// control must be an input field (type) or a check box (click) of that
// slot's panel, shown and enabled. Anything else changes nothing and
// answers 0.
//
// Dump, one item a line:
//   title <title>
//   visible <0|1>
//   position <x> <y>
//   size <w> <h>
//   about <0|1>                  whether the about box is open
//   count <panels>
//   slot <i> code <code> name <name> | block <block>
//   control <slot> <id> shown <0|1> enabled <0|1> checked <0|1> text <text>
//   field <slot> <id> value <%.9g> failure <0|1> marked <0|1>
#pragma once

#include <string>
#include <string_view>

namespace vl500 {

class CMainFrame;

class TestHooks {
 public:
  TestHooks(CMainFrame* frame, std::string dumpFile) : frame_(frame), dumpFile_(std::move(dumpFile)) {}
  // 1 when the command was carried out, 0 when refused.
  long Handle(std::string_view command);
  std::string Dump() const;

 private:
  CMainFrame* frame_;
  std::string dumpFile_;
};

}  // namespace vl500
