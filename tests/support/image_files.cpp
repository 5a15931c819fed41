/*
 * Decodes PNG and GIF files into plain RGB bytes. A PNG is converted in one call; a GIF is read
 * whole, then its frames are painted in order onto one canvas, which is copied out after each.
 * Failure shows as an empty image or as a text in error.
 */
#include "support/image_files.h"
#include <gif_lib.h>
#include <png.h>

RgbImage read_png_file(const std::string& path) {
    RgbImage out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    // The format must be set between the two read calls: it makes libpng convert to 3 bytes a
    // pixel, and the size below follows from it (2 by 3 pixels take 18 bytes).
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    // Not out, whose buffer already has its full size: a failed read must look empty.
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return RgbImage{};
    out.width = image.width;
    out.height = image.height;
    return out;
}

GifFrames read_gif_file(const std::string& path) {
    GifFrames out;
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (!gif) {
        out.error = GifErrorString(code);
        return out;
    }
    if (DGifSlurp(gif) == GIF_ERROR) {
        out.error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &code);
        return out;
    }
    RgbImage canvas;
    canvas.width = unsigned(gif->SWidth);
    canvas.height = unsigned(gif->SHeight);
    canvas.rgb.assign(std::size_t(canvas.width) * canvas.height * 3, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e)
            if (image.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE) out.loops = true;
        GraphicsControlBlock gcb{};
        // A frame without a control block keeps these defaults: no transparent index and a delay
        // of 0.
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &gcb);
        const ColorMapObject* map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                int index = image.RasterBits[y * d.Width + x];
                // A skipped pixel keeps the colour that earlier frames left on the canvas.
                if (index == gcb.TransparentColor || !map || index >= map->ColorCount) continue;
                std::size_t at =
                    (std::size_t(d.Top + y) * canvas.width + std::size_t(d.Left + x)) * 3;
                if (at + 2 >= canvas.rgb.size()) continue;
                canvas.rgb[at] = map->Colors[index].Red;
                canvas.rgb[at + 1] = map->Colors[index].Green;
                canvas.rgb[at + 2] = map->Colors[index].Blue;
            }
        out.frames.push_back(canvas);
        out.delays_cs.push_back(gcb.DelayTime);
    }
    // giflib keeps extensions that follow the last image here, not with a frame.
    for (int i = 0; i < gif->ExtensionBlockCount; ++i)
        if (gif->ExtensionBlocks[i].Function == APPLICATION_EXT_FUNC_CODE) out.loops = true;
    DGifCloseFile(gif, &code);
    return out;
}
