#pragma once

#include <zip.h>

// Hands a source object to libzip as a function source: libzip calls its Handle for every command and deletes it on
// ZIP_SOURCE_FREE; when libzip cannot take it, it is deleted at once. Source classes declare this struct a friend.
struct TZipFunctionSource
{
    template <class T> static zip_source_t *Adopt(zip_t *archive, T *state)
    {
        zip_source_t *source = zip_source_function(archive, &Callback<T>, state);
        if (source == nullptr)
            delete state;
        return source;
    }

    // The commands a source answers that libzip only reads from.
    static zip_int64_t ReadCommands()
    {
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    }

    // Answers ZIP_SOURCE_STAT with a size and a time only: libzip compresses, sums and encrypts the bytes itself.
    static zip_int64_t StatSizeAndTime(void *data, zip_uint64_t length, zip_error_t *error, zip_uint64_t size,
                                       time_t mtime)
    {
        auto *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, error);
        if (st == nullptr)
            return -1;
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        st->size = size;
        st->mtime = mtime;
        return sizeof(zip_stat_t);
    }

private:
    template <class T>
    static zip_int64_t Callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto *self = static_cast<T *>(state);
        if (command == ZIP_SOURCE_FREE) {
            delete self;
            return 0;
        }
        return self->Handle(data, length, command);
    }
};
