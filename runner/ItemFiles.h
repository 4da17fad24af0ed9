#pragma once

#include "ItemFilesRecord.h"
#include "platform/FileDescriptor.h"
#include "platform/FolderLock.h"

#include <juce_core/juce_core.h>

/** The hidden files one conversion writes beside its output: the converter's partial file and
    the rewrite's temporary file. Both are made here, exclusively, so that neither can ever be
    a file that was there before (an earlier output, an input, anyone's file); and they are the
    only files an item's clean-up removes. Their names fit the file system however long the
    output's own name is, and never end as an output's name or an audio file's does, so that
    they can never be the output of another input, nor be listed as one.

    While they exist, each is held locked (flock) and listed in a record beside them
    (ItemFilesRecord), which is locked too: when this program is killed, the locks go with it,
    and the next conversion of the same output, by any instance, removes what the record lists,
    as long as each name still leads to the very file made there. The files of another instance
    that still runs stay locked and are never touched. Whatever this removes or renames, it
    does so only while the name still leads to the file it made.
*/
class ItemFiles
{
public:
    ItemFiles() = default;

    /** Removes what it still holds. */
    ~ItemFiles();

    /** Where the converter's partial file goes when that name is free: "." + the output's name
        + ".partial", cut short to fit. The converter is told the format, as the name does not.
    */
    [[nodiscard]] static juce::File getPreferredPartialFile (const juce::File& output);

    /** Makes the (empty) partial file beside the output, after removing the hidden files of
        this output that an instance which no longer runs left behind. 0, or the errno of the
        failure. The files of one output at a time: those of another are removed first.
    */
    [[nodiscard]] int makePartialFile (const juce::File& output);

    /** Makes the (empty) temporary file of the rewrite beside the output: "." + the output's
        name + ".rewrite" when that is free. 0, or the errno of the failure.
    */
    [[nodiscard]] int makeTemporaryFile (const juce::File& output);

    [[nodiscard]] const juce::File& getPartialFile() const noexcept { return partial.file; }
    [[nodiscard]] const juce::File& getTemporaryFile() const noexcept { return temporary.file; }

    /** The partial file made here, opened anew for reading what the converter wrote into it:
        invalid when its name no longer leads to it.
    */
    [[nodiscard]] platform::FileDescriptor openPartialFile() const noexcept;

    /** The temporary file as made, open for writing: the rewrite writes through it, whatever its
        name leads to meanwhile.
    */
    [[nodiscard]] const platform::FileDescriptor& getTemporaryDescriptor() const noexcept { return temporary.descriptor; }

    /** Renames the temporary file over the output in one step, so that the output's name
        shows either the file that was there or the complete new one; only while its name still
        leads to the file made here. From then on the file is the output, no longer ours to
        remove. 0, or the errno of the failure.
    */
    [[nodiscard]] int moveTemporaryOver (const juce::File& output);

    /** Removes the files made here that are still ours (their names still lead to them), and
        forgets them.
    */
    void removeAll();

    /** True for the names this program gives the hidden files of the output in its folder
        (the record's aside): its partial and temporary files, cut short or with random letters.
    */
    [[nodiscard]] static bool isItemFileName (const juce::File& output, const juce::String& name);

private:
    /** A file made here, and the descriptor that holds it (locked) for as long as it is ours. */
    struct OwnFile
    {
        juce::File file;
        platform::FileDescriptor descriptor;
    };

    [[nodiscard]] int make (OwnFile& made, const juce::File& output, const juce::String& suffix, bool removeLeftovers);

    /** Removes what an instance of this program that no longer runs left of the output's
        hidden files: the files that its records (ItemFilesRecord) list, then the records. Called
        with the output folder's lock held, which every instance holds while it makes and locks
        its files.

        Only a record that can be locked (its writer has gone), that was written on this machine
        and for this output counts; of what it lists, only ordinary files under the names of the
        output's hidden files (never a folder, nor a link or what it leads to) that are still the
        very files made there (their lasting identity, as recorded), and none that another
        instance holds locked. A file that cannot be removed keeps its record, for a later
        conversion to try again. Where records are named before they are written (the file
        system cannot make a file without a name), a record that holds no more than a beginning
        of its header goes too: its writer was ended in between. Anywhere else no record is ever
        seen so, and such a file is not one.
    */
    static void removeLeftoverFiles (const platform::FolderLock& folder, const juce::File& output);
    void removeOwn (OwnFile& own);

    OwnFile partial, temporary;
    ItemFilesRecord record;
    bool folderLockMissed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItemFiles)
};
