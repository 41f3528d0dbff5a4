// The emulated serial link towards other programs.
#pragma once

#include <cstdint>
#include <string>

class QWidget;

void ResetSimCom();
void OpenSimCom(QWidget* owner, int maxClients, int address, const std::string& mainName);
void SetSimComMonitors(QWidget* requestEdit, QWidget* answerEdit);
// Queues a telegram text typed by hand as the next request (framed at
// every poll until it is answered).
int QueueScriptTelegram(const std::string& text);
// 1 when a request was taken into telegram and length.
int PollSimComRequest(std::uint8_t* telegram, std::uint16_t* length);
// The poll's take-nothing form: this step's request came from elsewhere (a
// test script), so the answer goes to no mailbox.
void TakeNoSimComRequest();
void SendSimComResponse(const std::uint8_t* telegram, std::uint16_t length);
