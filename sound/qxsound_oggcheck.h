// A look at the Vorbis header packets of an Ogg file before the decoder opens
// it: the decoder library accepts some damaged setup headers (codebooks it
// cannot build, a classification book of dimension 0) that make its first
// decode divide by zero, so such files are refused here.
#pragma once
#include <cstddef>
#include <cstdint>

#include "file/qxfile.h"

enum qxsound_eSETUP {
    QXSOUND_SETUP_SOUND,    // read through the residues, nothing wrong
    QXSOUND_SETUP_UNKNOWN,  // cut short or not read: the decoder decides
    QXSOUND_SETUP_BROKEN    // must not be handed to the decoder
};

// Judges a Vorbis setup header packet (the third header packet, type 5).
qxsound_eSETUP qxsound_CheckVorbisSetup(const uint8_t* packet, size_t len);

// Reads the Ogg pages at the start of the stream (at most a bounded amount)
// until the third packet of the first logical stream is whole, judges it, and
// seeks the stream back to 0. Bytes that are no page with a right checksum are
// passed over, as the decoder does; a page missing from the stream, a missing
// third packet or a read error give QXSOUND_SETUP_UNKNOWN.
qxsound_eSETUP qxsound_CheckOggStream(qxfile_eSTREAM s);

// The Ogg page checksum (CRC-32, polynomial 0x04c11db7, most significant bit
// first, no inversion) of `n` bytes, continuing from `crc`; over a whole page
// with its checksum field zeroed it gives the page's checksum.
uint32_t qxsound_OggCrc(const uint8_t* p, size_t n, uint32_t crc = 0);
