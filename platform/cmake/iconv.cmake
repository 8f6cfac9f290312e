# iconv is part of the C library on Debian; nothing to link.
