#include "platform/ExclusiveFile.h"

#include "platform/FileDescriptor.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

namespace platform
{

namespace
{
constexpr int commonNameLimit = 255;
constexpr int randomLetters = 8;
constexpr int attempts = 100;
constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

juce::String randomPart()
{
    std::array<unsigned char, randomLetters> bytes {};

    if (::getrandom (bytes.data(), bytes.size(), 0) != (ssize_t) bytes.size())
    {
        juce::Random random;

        for (auto& byte : bytes)
            byte = (unsigned char) random.nextInt (256);
    }

    juce::String text (".");

    for (auto byte : bytes)
        text << letters[byte % (sizeof (letters) - 1)];

    return text;
}

bool isRandomPart (const juce::String& text)
{
    return text.length() == randomLetters + 1 && text[0] == '.' && text.substring (1).containsOnly (letters);
}

/** Some file systems take fewer bytes than they say (an encrypted home folder): after a name
    too long for them, a shorter limit is tried, down to about 32 bytes. 0: none is left.
*/
int shorterLimit (int limit) noexcept
{
    return limit > 32 ? limit * 2 / 3 : 0;
}

std::vector<int> getLimitsTried (const juce::File& folder)
{
    std::vector<int> limits;

    for (auto limit = getFileNameLimit (folder); limit > 0; limit = shorterLimit (limit))
        limits.push_back (limit);

    return limits;
}

/** Claims the first free name: stem + suffix, then (with otherNames) stem + random letters +
    suffix; each with the stem cut to the limit. claim makes the file under the name given, or
    returns the errno of its failure (EEXIST when the name is taken).
*/
template <typename Claim>
NewFile claimName (const juce::File& folder, const juce::String& stem, const juce::String& suffix, bool otherNames, Claim&& claim)
{
    auto nameLimit = getFileNameLimit (folder);
    auto error = EEXIST;

    for (int attempt = 0; attempt < (otherNames ? attempts : 1); ++attempt)
    {
        // The plain name first; once it is taken, a name nobody else can have guessed.
        const auto extra = attempt == 0 ? juce::String() : randomPart();
        const auto file = folder.getChildFile (fitFileName (stem, extra + suffix, nameLimit));

        error = claim (file);

        if (error == 0)
            return { file, 0 };

        if (error == ENAMETOOLONG && shorterLimit (nameLimit) > 0)
        {
            nameLimit = shorterLimit (nameLimit);
            --attempt;
            continue;
        }

        if (error != EEXIST)
            break;
    }

    return { {}, error };
}

NewFile create (const juce::File& folder, const juce::String& stem, const juce::String& suffix, bool otherNames, FileDescriptor& made)
{
    return claimName (folder, stem, suffix, otherNames, [&made] (const juce::File& file)
                      {
                          made.reset (::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
                          return made.isValid() ? 0 : errno; });
}
} // namespace

int getFileNameLimit (const juce::File& folder)
{
    const auto limit = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    return limit > 0 ? (int) juce::jmin (limit, (long) 4096) : commonNameLimit;
}

juce::String fitFileName (const juce::String& stem, const juce::String& suffix, int limitBytes)
{
    auto bytesLeft = limitBytes - (int) suffix.getNumBytesAsUTF8();

    if ((int) stem.getNumBytesAsUTF8() <= bytesLeft)
        return stem + suffix;

    juce::String cut;

    for (auto letter = stem.getCharPointer(); ! letter.isEmpty(); ++letter)
    {
        const auto letterBytes = (int) juce::CharPointer_UTF8::getBytesRequiredFor (*letter);

        if (letterBytes > bytesLeft)
            break;

        cut << juce::String::charToString (*letter);
        bytesLeft -= letterBytes;
    }

    return cut + suffix;
}

NewFile createExclusiveFile (const juce::File& folder, const juce::String& stem, const juce::String& suffix, FileDescriptor& keptOpen)
{
    return create (folder, stem, suffix, true, keptOpen);
}

NewFile createExclusiveFileNamed (const juce::File& folder, const juce::String& stem, const juce::String& suffix, FileDescriptor& keptOpen)
{
    return create (folder, stem, suffix, false, keptOpen);
}

FileDescriptor createUnnamedFile (const juce::File& folder, int& error)
{
    FileDescriptor unnamed (::open (folder.getFullPathName().toRawUTF8(), O_TMPFILE | O_RDWR | O_CLOEXEC | O_NOCTTY, 0666));
    error = unnamed.isValid() ? 0 : errno;
    return unnamed;
}

NewFile nameUnnamedFile (const juce::File& folder, const juce::String& stem, const juce::String& suffix, const FileDescriptor& unnamed)
{
    // The way to name a file by its descriptor that needs no privilege.
    const auto descriptorPath = "/proc/self/fd/" + juce::String (unnamed.get());

    return claimName (folder, stem, suffix, false, [&descriptorPath] (const juce::File& file)
                      { return ::linkat (AT_FDCWD, descriptorPath.toRawUTF8(), AT_FDCWD, file.getFullPathName().toRawUTF8(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno; });
}

juce::StringArray getFittedNames (const juce::File& folder, const juce::String& stem, const juce::StringArray& suffixes)
{
    juce::StringArray names;

    for (auto limit : getLimitsTried (folder))
        for (auto& suffix : suffixes)
            names.addIfNotAlreadyThere (fitFileName (stem, suffix, limit));

    return names;
}

bool isExclusiveFileName (const juce::File& folder, const juce::String& name, const juce::String& stem, const juce::String& suffix)
{
    // Random letters take the same room whichever they are.
    const auto randomSuffix = "." + juce::String::repeatedString ("a", randomLetters) + suffix;

    for (auto limit : getLimitsTried (folder))
    {
        if (name == fitFileName (stem, suffix, limit))
            return true;

        const auto cutStem = fitFileName (stem, randomSuffix, limit).dropLastCharacters (randomSuffix.length());

        if (name.length() == cutStem.length() + randomSuffix.length() && name.startsWith (cutStem) && name.endsWith (suffix)
            && isRandomPart (name.substring (cutStem.length(), cutStem.length() + randomLetters + 1)))
            return true;
    }

    return false;
}

} // namespace platform
