#pragma once

#include "platform/FileKind.h"

#include <juce_core/juce_core.h>

#include <vector>

/** A line of the input list that names a pipe, a socket or a device, and which of them. */
struct SpecialFileLine
{
    juce::String line; // as the user wrote it
    platform::FileKind kind;
};

/** The input list as Start reads it: one path per line. */
struct InputListLines
{
    juce::Array<juce::File> files; // the lines that name an existing file, in list order
    juce::StringArray notFound; // the lines that name nothing, as the user wrote them
    std::vector<SpecialFileLine> specialFiles; // the lines that name no file to convert, though something is there
};

/** Reads the input list's text. Blank lines and lines that name an existing folder (through a
    link too) are passed over, and the blanks at both ends of a line are not part of its path; a
    relative path is taken from the working folder, "~" from the home folder. A missing path or
    an address such as file://... names nothing. A pipe, a socket or a device (through a link
    too) is no file to convert: a converter would wait on it, or read it, without end.
*/
[[nodiscard]] InputListLines readInputListLines (const juce::String& listText, const juce::File& workingFolder);
