// Shared libraries are built from their static core archives.
