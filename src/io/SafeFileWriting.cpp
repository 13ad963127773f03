/*
 * Replaces and renames files so that a failed step leaves the old one in place. XML documents and
 * the copies of unread files both end in writeFileSafely, which fills a temporary file and moves
 * it over the target; renaming works on its own.
 */
#include "io/SafeFileWriting.h"

#include "io/SafeXml.h"

bool writeFileSafely (const void* data, size_t numBytes, const juce::File& target)
{
    // Moving over a folder would first remove it (when empty).
    if (target == juce::File() || target.isDirectory())
        return false;

    const auto temp = target.getSiblingFile ("." + target.getFileName() + "."
                                             + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())
                                             + ".part");
    bool written = false;

    {
        // The inner block closes the stream before the size is read and the file moved; Windows
        // would refuse to move a file still open here.
        juce::FileOutputStream out (temp);

        // A JUCE output stream opens an existing file at its end, so it is rewound and cut to
        // nothing first.
        if (out.openedOk() && out.setPosition (0) && out.truncate().wasOk())
        {
            written = numBytes == 0 || out.write (data, numBytes);
            // Buffered bytes may reach the disk only now, so the status is read after the flush.
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }

    written = written && temp.getSize() == (juce::int64) numBytes;

    if (written && temp.replaceFileIn (target))
        return true;

    temp.deleteFile();
    return false;
}

bool writeXmlFileSafely (const juce::XmlElement& xml, const juce::File& target)
{
    juce::MemoryOutputStream text;
    xml.writeTo (text, juce::XmlElement::TextFormat());
    return writeFileSafely (text.getData(), text.getDataSize(), target);
}

bool keepUnreadFileBeside (const juce::File& file, size_t maxBytes)
{
    if (! file.existsAsFile() || file.getSize() <= 0)
        return true;

    // Read as any outside file is: a pipe is never opened, a file beyond the bound never read.
    const auto bytes = safe_xml::readRegularFile (file, maxBytes);

    if (! bytes)
        return true;

    return writeFileSafely (bytes->getData(), bytes->getSize(), file.getSiblingFile (file.getFileName() + ".unread"));
}

bool renameFileSafely (const juce::File& source, const juce::File& target)
{
    // "Lead" to "Bass" moves directly, while "bass" to "Bass" goes on to the two-step move below.
    if (! source.getFullPathName().equalsIgnoreCase (target.getFullPathName()))
        return source.moveFileTo (target);
    if (source.getFullPathName() == target.getFullPathName())
        return true;

    // An unused name is picked because moveFileTo replaces a file already there.
    const auto between = source.getSiblingFile ("." + source.getFileName() + ".renaming").getNonexistentSibling (false);
    if (! source.moveFileTo (between))
        return false;
    if (between.moveFileTo (target))
        return true;
    between.moveFileTo (source); // back where it was
    return false;
}
