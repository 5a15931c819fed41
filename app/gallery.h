#pragma once
// `glyphex gallery DIR -o SITE/`: a static site of a collection, pages that open from disk.
int gallery_main(int argc, char** argv);
