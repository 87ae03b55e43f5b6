// The program's short sounds (the "done" sound of an index build): played
// through the media preview player (GStreamer), the one the sound file
// dialog's preview uses, on a hidden window of its own, so that a sound
// plays on after the window that asked for it has closed. One sound at a
// time: a new one stops the one before. Nothing waits for it: the file is
// opened on a worker (media_file_opening.h). A file that is missing,
// special or no sound plays nothing and says nothing; one whose medium does
// not answer in time plays nothing and is told to the user.
#pragma once

#include <string>

class MediaPreviewPlayer;

void playSound(const std::string& path);
// Tells the user that the sound `path` cannot be played, its medium not
// answering (a box that no one waits for).
void tellSoundMediumSilent(const std::string& path);
// Stops what plays and lets its window go (the toolkit's end).
void stopSounds();
// The player of the sound that plays or loads now (tests look at it).
MediaPreviewPlayer* soundPlayback();
