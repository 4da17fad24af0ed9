#pragma once

#include "platform/FolderLock.h"

#include <juce_core/juce_core.h>

/** Removes what an instance of this program that no longer runs left of the output's hidden
    files: the files that its records (ItemFilesRecord) list, then the records. Called with the
    output folder's lock held, which every instance holds while it makes and locks its files.

    Only a record that can be locked (its writer has gone), that was written on this machine
    and for this output counts; of what it lists, only ordinary files under the names of the
    output's hidden files (never a folder, nor a link or what it leads to) that are still the
    very files made there (their lasting identity, as recorded), and none that another instance
    holds locked. A file that cannot be removed keeps its record, for a later conversion to try
    again. Where records are named before they are written (the file system cannot make a file
    without a name), a record that holds no more than a beginning of its header goes too: its
    writer was ended in between. Anywhere else no record is ever seen so, and such a file is not
    one.
*/
void removeLeftoverItemFiles (const platform::FolderLock& folder, const juce::File& output);
