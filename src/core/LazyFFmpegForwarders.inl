// Written by tools/make-lazy-ffmpeg from FFmpeg's headers; do not edit.

// libavutil/avutil.h, libavutil/channel_layout.h, libavutil/crc.h, libavutil/dict.h,
// libavutil/display.h, libavutil/frame.h, libavutil/mem.h, libavutil/opt.h, libavutil/samplefmt.h,
// libavutil/mathematics.h, libavutil/imgutils.h, libavutil/pixdesc.h
LAZY_FORWARD(Util(), enum AVChannel, av_channel_layout_channel_from_index, AV_CHAN_NONE,
             (const AVChannelLayout* channel_layout, unsigned int idx), (channel_layout, idx))
LAZY_FORWARD(Util(), int, av_channel_layout_copy, AVERROR(ENOSYS),
             (AVChannelLayout * dst, const AVChannelLayout* src), (dst, src))
LAZY_FORWARD_VOID(Util(), av_channel_layout_default, (AVChannelLayout * ch_layout, int nb_channels),
                  (ch_layout, nb_channels))
LAZY_FORWARD(Util(), int, av_channel_layout_from_mask, AVERROR(ENOSYS),
             (AVChannelLayout * channel_layout, uint64_t mask), (channel_layout, mask))
LAZY_FORWARD(Util(), int, av_channel_layout_index_from_channel, AVERROR(ENOSYS),
             (const AVChannelLayout* channel_layout, enum AVChannel channel),
             (channel_layout, channel))
LAZY_FORWARD_VOID(Util(), av_channel_layout_uninit, (AVChannelLayout * channel_layout),
                  (channel_layout))
LAZY_FORWARD(Util(), uint32_t, av_crc, 0,
             (const AVCRC* ctx, uint32_t crc, const uint8_t* buffer, size_t length),
             (ctx, crc, buffer, length))
LAZY_FORWARD(Util(), const AVCRC*, av_crc_get_table, nullptr, (AVCRCId crc_id), (crc_id))
LAZY_FORWARD(Util(), int, av_crc_init, AVERROR(ENOSYS),
             (AVCRC * ctx, int le, int bits, uint32_t poly, int ctx_size),
             (ctx, le, bits, poly, ctx_size))
LAZY_FORWARD(Util(), int, av_dict_copy, AVERROR(ENOSYS),
             (AVDictionary * *dst, const AVDictionary* src, int flags), (dst, src, flags))
LAZY_FORWARD_VOID(Util(), av_dict_free, (AVDictionary * *m), (m))
LAZY_FORWARD(Util(), AVDictionaryEntry*, av_dict_get, nullptr,
             (const AVDictionary* m, const char* key, const AVDictionaryEntry* prev, int flags),
             (m, key, prev, flags))
LAZY_FORWARD(Util(), int, av_dict_set, AVERROR(ENOSYS),
             (AVDictionary * *pm, const char* key, const char* value, int flags),
             (pm, key, value, flags))
LAZY_FORWARD(Util(), int, av_dict_set_int, AVERROR(ENOSYS),
             (AVDictionary * *pm, const char* key, int64_t value, int flags),
             (pm, key, value, flags))
LAZY_FORWARD(Util(), double, av_display_rotation_get, 0.0, (const int32_t matrix[9]), (matrix))
LAZY_FORWARD(Util(), AVFrame*, av_frame_alloc, nullptr, (void), ())
LAZY_FORWARD_VOID(Util(), av_frame_free, (AVFrame * *frame), (frame))
LAZY_FORWARD_VOID(Util(), av_frame_move_ref, (AVFrame * dst, AVFrame* src), (dst, src))
LAZY_FORWARD_VOID(Util(), av_frame_unref, (AVFrame * frame), (frame))
LAZY_FORWARD_VOID(Util(), av_free, (void* ptr), (ptr))
LAZY_FORWARD_VOID(Util(), av_freep, (void* ptr), (ptr))
LAZY_FORWARD(Util(), int, av_get_bytes_per_sample, 0, (enum AVSampleFormat sample_fmt),
             (sample_fmt))
LAZY_FORWARD(Util(), int, av_image_get_buffer_size, AVERROR(ENOSYS),
             (enum AVPixelFormat pix_fmt, int width, int height, int align),
             (pix_fmt, width, height, align))
LAZY_FORWARD_VOID(Util(), av_log_default_callback,
                  (void* avcl, int level, const char* fmt, va_list vl), (avcl, level, fmt, vl))
LAZY_FORWARD(Util(), const AVPixFmtDescriptor*, av_pix_fmt_desc_get, nullptr,
             (enum AVPixelFormat pix_fmt), (pix_fmt))
LAZY_FORWARD(Util(), void*, av_malloc, nullptr, (size_t size), (size))
LAZY_FORWARD(Util(), void*, av_mallocz, nullptr, (size_t size), (size))
LAZY_FORWARD_VOID(Util(), av_max_alloc, (size_t max), (max))
LAZY_FORWARD(Util(), int, av_opt_set, AVERROR(ENOSYS),
             (void* obj, const char* name, const char* val, int search_flags),
             (obj, name, val, search_flags))
LAZY_FORWARD(Util(), int, av_opt_set_bin, AVERROR(ENOSYS),
             (void* obj, const char* name, const uint8_t* val, int size, int search_flags),
             (obj, name, val, size, search_flags))
LAZY_FORWARD(Util(), int, av_opt_set_double, AVERROR(ENOSYS),
             (void* obj, const char* name, double val, int search_flags),
             (obj, name, val, search_flags))
LAZY_FORWARD(Util(), int, av_opt_set_int, AVERROR(ENOSYS),
             (void* obj, const char* name, int64_t val, int search_flags),
             (obj, name, val, search_flags))
LAZY_FORWARD(Util(), int64_t, av_rescale_q, 0, (int64_t a, AVRational bq, AVRational cq),
             (a, bq, cq))
LAZY_FORWARD(Util(), int64_t, av_rescale_q_rnd, 0,
             (int64_t a, AVRational bq, AVRational cq, enum AVRounding rnd), (a, bq, cq, rnd))
LAZY_FORWARD(Util(), int64_t, av_rescale_rnd, 0,
             (int64_t a, int64_t b, int64_t c, enum AVRounding rnd), (a, b, c, rnd))
LAZY_FORWARD(Util(), int, av_sample_fmt_is_planar, 0, (enum AVSampleFormat sample_fmt),
             (sample_fmt))
LAZY_FORWARD(Util(), int, av_samples_alloc, AVERROR(ENOSYS),
             (uint8_t * *audio_data, int* linesize, int nb_channels, int nb_samples,
              enum AVSampleFormat sample_fmt, int align),
             (audio_data, linesize, nb_channels, nb_samples, sample_fmt, align))
LAZY_FORWARD(Util(), int, av_samples_fill_arrays, AVERROR(ENOSYS),
             (uint8_t * *audio_data, int* linesize, const uint8_t* buf, int nb_channels,
              int nb_samples, enum AVSampleFormat sample_fmt, int align),
             (audio_data, linesize, buf, nb_channels, nb_samples, sample_fmt, align))
LAZY_FORWARD(Util(), int, av_samples_get_buffer_size, AVERROR(ENOSYS),
             (int* linesize, int nb_channels, int nb_samples, enum AVSampleFormat sample_fmt,
              int align),
             (linesize, nb_channels, nb_samples, sample_fmt, align))
LAZY_FORWARD(Util(), char*, av_strdup, nullptr, (const char* s), (s))

// libswresample/swresample.h
LAZY_FORWARD(Resample(), int, swr_alloc_set_opts2, AVERROR(ENOSYS),
             (struct SwrContext * *ps, AVChannelLayout* out_ch_layout,
              enum AVSampleFormat out_sample_fmt, int out_sample_rate,
              AVChannelLayout* in_ch_layout, enum AVSampleFormat in_sample_fmt, int in_sample_rate,
              int log_offset, void* log_ctx),
             (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt,
              in_sample_rate, log_offset, log_ctx))
LAZY_FORWARD(Resample(), int, swr_convert, AVERROR(ENOSYS),
             (struct SwrContext * s, uint8_t** out, int out_count, const uint8_t** in,
              int in_count),
             (s, out, out_count, in, in_count))
LAZY_FORWARD_VOID(Resample(), swr_free, (struct SwrContext * *s), (s))
LAZY_FORWARD(Resample(), int64_t, swr_get_delay, 0, (struct SwrContext * s, int64_t base),
             (s, base))
LAZY_FORWARD(Resample(), int, swr_init, AVERROR(ENOSYS), (struct SwrContext * s), (s))
LAZY_FORWARD(Resample(), int, swr_is_initialized, 0, (struct SwrContext * s), (s))
LAZY_FORWARD(Resample(), int, swr_set_compensation, AVERROR(ENOSYS),
             (struct SwrContext * s, int sample_delta, int compensation_distance),
             (s, sample_delta, compensation_distance))
LAZY_FORWARD(Resample(), int, swr_set_matrix, AVERROR(ENOSYS),
             (struct SwrContext * s, const double* matrix, int stride), (s, matrix, stride))

// libswscale/swscale.h
LAZY_FORWARD_VOID(Scale(), sws_freeContext, (struct SwsContext * swsContext), (swsContext))
LAZY_FORWARD(Scale(), struct SwsContext*, sws_getCachedContext, nullptr,
             (struct SwsContext * context, int srcW, int srcH, enum AVPixelFormat srcFormat,
              int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter,
              SwsFilter* dstFilter, const double* param),
             (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter,
              param))
LAZY_FORWARD(Scale(), const int*, sws_getCoefficients, nullptr, (int colorspace), (colorspace))
LAZY_FORWARD(Scale(), struct SwsContext*, sws_getContext, nullptr,
             (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH,
              enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter, SwsFilter* dstFilter,
              const double* param),
             (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
LAZY_FORWARD(Scale(), int, sws_scale, AVERROR(ENOSYS),
             (struct SwsContext * c, const uint8_t* const srcSlice[], const int srcStride[],
              int srcSliceY, int srcSliceH, uint8_t* const dst[], const int dstStride[]),
             (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))
LAZY_FORWARD(Scale(), int, sws_setColorspaceDetails, AVERROR(ENOSYS),
             (struct SwsContext * c, const int inv_table[4], int srcRange, const int table[4],
              int dstRange, int brightness, int contrast, int saturation),
             (c, inv_table, srcRange, table, dstRange, brightness, contrast, saturation))

// libpostproc/postprocess.h
LAZY_FORWARD_VOID(PostProc(), pp_free_context, (pp_context * ppContext), (ppContext))
LAZY_FORWARD_VOID(PostProc(), pp_free_mode, (pp_mode * mode), (mode))
LAZY_FORWARD(PostProc(), pp_context*, pp_get_context, nullptr, (int width, int height, int flags),
             (width, height, flags))
LAZY_FORWARD(PostProc(), pp_mode*, pp_get_mode_by_name_and_quality, nullptr,
             (const char* name, int quality), (name, quality))
LAZY_FORWARD_VOID(PostProc(), pp_postprocess,
                  (const uint8_t* src[3], const int srcStride[3], uint8_t* dst[3],
                   const int dstStride[3], int horizontalSize, int verticalSize,
                   const int8_t* QP_store, int QP_stride, pp_mode* mode, pp_context* ppContext,
                   int pict_type),
                  (src, srcStride, dst, dstStride, horizontalSize, verticalSize, QP_store,
                   QP_stride, mode, ppContext, pict_type))

// libavcodec/avcodec.h, libavcodec/bsf.h
LAZY_FORWARD(Codec(), int, av_bsf_alloc, AVERROR(ENOSYS),
             (const AVBitStreamFilter* filter, AVBSFContext** ctx), (filter, ctx))
LAZY_FORWARD_VOID(Codec(), av_bsf_free, (AVBSFContext * *ctx), (ctx))
LAZY_FORWARD(Codec(), const AVBitStreamFilter*, av_bsf_get_by_name, nullptr, (const char* name),
             (name))
LAZY_FORWARD(Codec(), int, av_bsf_init, AVERROR(ENOSYS), (AVBSFContext * ctx), (ctx))
LAZY_FORWARD(Codec(), int, av_bsf_receive_packet, AVERROR(ENOSYS),
             (AVBSFContext * ctx, AVPacket* pkt), (ctx, pkt))
LAZY_FORWARD(Codec(), int, av_bsf_send_packet, AVERROR(ENOSYS), (AVBSFContext * ctx, AVPacket* pkt),
             (ctx, pkt))
LAZY_FORWARD(Codec(), int, av_codec_is_decoder, 0, (const AVCodec* codec), (codec))
LAZY_FORWARD(Codec(), const AVCodec*, av_codec_iterate, nullptr, (void** opaque), (opaque))
LAZY_FORWARD(Codec(), int, av_new_packet, AVERROR(ENOSYS), (AVPacket * pkt, int size), (pkt, size))
LAZY_FORWARD(Codec(), AVPacket*, av_packet_alloc, nullptr, (void), ())
LAZY_FORWARD(Codec(), AVPacket*, av_packet_clone, nullptr, (const AVPacket* src), (src))
LAZY_FORWARD_VOID(Codec(), av_packet_free, (AVPacket * *pkt), (pkt))
LAZY_FORWARD(Codec(), uint8_t*, av_packet_get_side_data, nullptr,
             (const AVPacket* pkt, enum AVPacketSideDataType type, size_t* size), (pkt, type, size))
LAZY_FORWARD(Codec(), uint8_t*, av_packet_new_side_data, nullptr,
             (AVPacket * pkt, enum AVPacketSideDataType type, size_t size), (pkt, type, size))
LAZY_FORWARD_VOID(Codec(), av_packet_unref, (AVPacket * pkt), (pkt))
LAZY_FORWARD_VOID(Codec(), av_parser_close, (AVCodecParserContext * s), (s))
LAZY_FORWARD(Codec(), AVCodecParserContext*, av_parser_init, nullptr, (int codec_id), (codec_id))
LAZY_FORWARD(Codec(), int, av_parser_parse2, AVERROR(ENOSYS),
             (AVCodecParserContext * s, AVCodecContext* avctx, uint8_t** poutbuf, int* poutbuf_size,
              const uint8_t* buf, int buf_size, int64_t pts, int64_t dts, int64_t pos),
             (s, avctx, poutbuf, poutbuf_size, buf, buf_size, pts, dts, pos))
LAZY_FORWARD(Codec(), AVCodecContext*, avcodec_alloc_context3, nullptr, (const AVCodec* codec),
             (codec))
LAZY_FORWARD(Codec(), int, avcodec_decode_subtitle2, AVERROR(ENOSYS),
             (AVCodecContext * avctx, AVSubtitle* sub, int* got_sub_ptr, AVPacket* avpkt),
             (avctx, sub, got_sub_ptr, avpkt))
LAZY_FORWARD(Codec(), enum AVPixelFormat, avcodec_default_get_format, AV_PIX_FMT_NONE,
             (struct AVCodecContext * s, const enum AVPixelFormat* fmt), (s, fmt))
LAZY_FORWARD(Codec(), int, avcodec_fill_audio_frame, AVERROR(ENOSYS),
             (AVFrame * frame, int nb_channels, enum AVSampleFormat sample_fmt, const uint8_t* buf,
              int buf_size, int align),
             (frame, nb_channels, sample_fmt, buf, buf_size, align))
LAZY_FORWARD(Codec(), const AVCodec*, avcodec_find_decoder, nullptr, (enum AVCodecID id), (id))
LAZY_FORWARD(Codec(), const AVCodec*, avcodec_find_decoder_by_name, nullptr, (const char* name),
             (name))
LAZY_FORWARD(Codec(), const AVCodec*, avcodec_find_encoder, nullptr, (enum AVCodecID id), (id))
LAZY_FORWARD_VOID(Codec(), avcodec_flush_buffers, (AVCodecContext * avctx), (avctx))
LAZY_FORWARD_VOID(Codec(), avcodec_free_context, (AVCodecContext * *avctx), (avctx))
LAZY_FORWARD(Codec(), int, avcodec_open2, AVERROR(ENOSYS),
             (AVCodecContext * avctx, const AVCodec* codec, AVDictionary** options),
             (avctx, codec, options))
LAZY_FORWARD(Codec(), int, avcodec_parameters_to_context, AVERROR(ENOSYS),
             (AVCodecContext * codec, const AVCodecParameters* par), (codec, par))
LAZY_FORWARD(Codec(), int, avcodec_receive_frame, AVERROR(ENOSYS),
             (AVCodecContext * avctx, AVFrame* frame), (avctx, frame))
LAZY_FORWARD(Codec(), int, avcodec_parameters_from_context, AVERROR(ENOSYS),
             (AVCodecParameters * par, const AVCodecContext* codec), (par, codec))
LAZY_FORWARD(Codec(), int, avcodec_receive_packet, AVERROR(ENOSYS),
             (AVCodecContext * avctx, AVPacket* avpkt), (avctx, avpkt))
LAZY_FORWARD(Codec(), int, avcodec_send_frame, AVERROR(ENOSYS),
             (AVCodecContext * avctx, const AVFrame* frame), (avctx, frame))
LAZY_FORWARD(Codec(), int, avcodec_send_packet, AVERROR(ENOSYS),
             (AVCodecContext * avctx, const AVPacket* avpkt), (avctx, avpkt))
LAZY_FORWARD_VOID(Codec(), avcodec_string,
                  (char* buf, int buf_size, AVCodecContext* enc, int encode),
                  (buf, buf_size, enc, encode))
LAZY_FORWARD_VOID(Codec(), av_packet_rescale_ts,
                  (AVPacket * pkt, AVRational tb_src, AVRational tb_dst), (pkt, tb_src, tb_dst))

// libavformat/avformat.h, libavformat/avio.h
LAZY_FORWARD_VOID(Format(), av_dump_format,
                  (AVFormatContext * ic, int index, const char* url, int is_output),
                  (ic, index, url, is_output))
LAZY_FORWARD(Format(), const AVInputFormat*, av_find_input_format, nullptr,
             (const char* short_name), (short_name))
LAZY_FORWARD(Format(), int, av_probe_input_buffer, AVERROR(ENOSYS),
             (AVIOContext * pb, const AVInputFormat** fmt, const char* url, void* logctx,
              unsigned int offset, unsigned int max_probe_size),
             (pb, fmt, url, logctx, offset, max_probe_size))
LAZY_FORWARD(Format(), const AVInputFormat*, av_probe_input_format3, nullptr,
             (const AVProbeData* pd, int is_opened, int* score_ret), (pd, is_opened, score_ret))
LAZY_FORWARD(Format(), int, av_read_frame, AVERROR(ENOSYS), (AVFormatContext * s, AVPacket* pkt),
             (s, pkt))
LAZY_FORWARD(Format(), int, av_read_pause, AVERROR(ENOSYS), (AVFormatContext * s), (s))
LAZY_FORWARD(Format(), int, av_read_play, AVERROR(ENOSYS), (AVFormatContext * s), (s))
LAZY_FORWARD(Format(), int, av_seek_frame, AVERROR(ENOSYS),
             (AVFormatContext * s, int stream_index, int64_t timestamp, int flags),
             (s, stream_index, timestamp, flags))
LAZY_FORWARD(Format(), uint8_t*, av_stream_get_side_data, nullptr,
             (const AVStream* stream, enum AVPacketSideDataType type, size_t* size),
             (stream, type, size))
LAZY_FORWARD(Format(), AVFormatContext*, avformat_alloc_context, nullptr, (void), ())
LAZY_FORWARD_VOID(Format(), avformat_close_input, (AVFormatContext * *s), (s))
LAZY_FORWARD(Format(), int, avformat_find_stream_info, AVERROR(ENOSYS),
             (AVFormatContext * ic, AVDictionary** options), (ic, options))
LAZY_FORWARD(Format(), int, avformat_flush, AVERROR(ENOSYS), (AVFormatContext * s), (s))
LAZY_FORWARD(Format(), int, avformat_open_input, AVERROR(ENOSYS),
             (AVFormatContext * *ps, const char* url, const AVInputFormat* fmt,
              AVDictionary** options),
             (ps, url, fmt, options))
LAZY_FORWARD(Format(), AVIOContext*, avio_alloc_context, nullptr,
             (unsigned char* buffer, int buffer_size, int write_flag, void* opaque,
              int (*read_packet)(void* opaque, uint8_t* buf, int buf_size),
              int (*write_packet)(void* opaque, uint8_t* buf, int buf_size),
              int64_t (*seek)(void* opaque, int64_t offset, int whence)),
             (buffer, buffer_size, write_flag, opaque, read_packet, write_packet, seek))
LAZY_FORWARD_VOID(Format(), avio_context_free, (AVIOContext * *s), (s))
LAZY_FORWARD(Format(), int, avio_read, AVERROR(ENOSYS),
             (AVIOContext * s, unsigned char* buf, int size), (s, buf, size))
LAZY_FORWARD(Format(), int64_t, avio_seek, AVERROR(ENOSYS),
             (AVIOContext * s, int64_t offset, int whence), (s, offset, whence))
LAZY_FORWARD_VOID(Format(), avio_flush, (AVIOContext * s), (s))
LAZY_FORWARD(Format(), int, av_write_frame, AVERROR(ENOSYS), (AVFormatContext * s, AVPacket* pkt),
             (s, pkt))
LAZY_FORWARD(Format(), int, av_write_trailer, AVERROR(ENOSYS), (AVFormatContext * s), (s))
LAZY_FORWARD(Format(), int, avformat_alloc_output_context2, AVERROR(ENOSYS),
             (AVFormatContext * *ctx, const AVOutputFormat* oformat, const char* format_name,
              const char* filename),
             (ctx, oformat, format_name, filename))
LAZY_FORWARD_VOID(Format(), avformat_free_context, (AVFormatContext * s), (s))
LAZY_FORWARD(Format(), int, avformat_init_output, AVERROR(ENOSYS),
             (AVFormatContext * s, AVDictionary** options), (s, options))
LAZY_FORWARD(Format(), AVStream*, avformat_new_stream, nullptr,
             (AVFormatContext * s, const AVCodec* c), (s, c))
LAZY_FORWARD(Format(), int, avformat_write_header, AVERROR(ENOSYS),
             (AVFormatContext * s, AVDictionary** options), (s, options))
