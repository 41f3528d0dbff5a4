// The desktop's session end (logout, shutdown): the program is asked as a
// close asks, through the session manager's commit-data and save-state
// requests.
//
// A changed project gets the save prompt of a close (ConfirmSaveChanges):
// Yes saves, No lets the session end, Cancel or a failed save asks the
// session manager to cancel the session end. The prompt is shown only with
// the session manager's leave to ask the user; without it nobody is asked
// and nothing is written, unless the run answers its boxes without a person
// (EMU63_MSGBOX_ANSWER), which answers as it answers a close. The two
// requests of one session save ask once. When the session manager then ends
// the program (a quit event, or the event loop told to end), it ends as a
// program told to terminate: the recording closed and the settings written,
// without another prompt.
#pragma once

// The decision for a session end: 1 lets it go on, 0 cancels it.
// interactionAllowed: the session manager lets the program ask the user.
int QueryEndSession(bool interactionAllowed);

// Connects the application's session requests (once the application object
// and the main window exist).
void InstallSessionEndHandler();
