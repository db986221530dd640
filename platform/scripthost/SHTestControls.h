#pragma once

// The answers that tests ask of the script host where the host itself would always give the same
// one. Main thread only, like the application-delegate base that reads them.
class SHTestControls {
public:
    SHTestControls() = delete;

    // What the application-delegate base's launch handler answers once its work is done; YES until
    // set.
    static void setBaseLaunchAnswer(bool);
    static bool baseLaunchAnswer();

    // Puts every answer back as at the start of the process.
    static void reset();
};
