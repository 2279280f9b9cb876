#pragma once
// The link to media servers of type 1 ("Generic"): a CSV list of bank, item, media path and name
// on the server's file share, reached here as a mounted folder (the entry's share path), from
// which the media files of the asked bank are copied as thumbnails. Paths the list names never
// reach outside the share folder.
int generic_fetch_media(int server);
void generic_reset_all();
