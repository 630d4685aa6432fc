package jp.co.tarnwick.vyr.v5;

import java.io.IOException;
import java.io.OutputStream;

/**
 * Text and property extraction through the dispatcher library. Paths and
 * passwords are the bytes of the platform's file-name encoding, without a
 * terminating NUL. Text methods return the status of the plug-in protocol
 * (0 success, 3005 output cut at the limit, other values a failure); page
 * methods and file information throw VYRExceptionV5 instead. A null argument
 * throws NullPointerException. Every method may be called from several
 * threads at once, one document per call.
 *
 * The native library "vyrjava" is loaded from java.library.path; it finds
 * the dispatcher and the filters in its own folder.
 */
public final class QuillframeV5 {
    static {
        System.loadLibrary("vyrjava");
    }

    private QuillframeV5() {
    }

    /** Format, sub-format and country of a file. */
    public static native VYRFileInfoV5 getVYRFileInfoV5(byte[] file, VYRTextInfoV5 info) throws VYRExceptionV5;

    /** Text of a file into the output file; the status. */
    public static native int getTextV5(byte[] file, byte[] output, VYRTextInfoV5 info);

    /**
     * Text of one page into the output file. Page 0 asks for the page count,
     * which is returned; any other page returns 0 on success.
     */
    public static native int getPageTextV5(byte[] file, byte[] output, VYRTextInfoV5 info, int page)
        throws VYRExceptionV5;

    /** Properties of a file into props (every field replaced, also on failure); the status. */
    public static native int getPropertyV5(byte[] file, VYRTextInfoV5 info, VYRPropertyV5 props);

    /** As getTextV5 for a password-protected file. */
    public static native int getPwdTextV5(byte[] file, byte[] output, VYRTextInfoV5 info,
                                            byte[] password);

    /** As getPageTextV5 for a password-protected file. */
    public static native int getPwdPageTextV5(byte[] file, byte[] output, VYRTextInfoV5 info, int page,
                                                byte[] password) throws VYRExceptionV5;

    /** As getPropertyV5 for a password-protected file. */
    public static native int getPwdPropertyV5(byte[] file, VYRTextInfoV5 info, VYRPropertyV5 props,
                                                byte[] password);

    /**
     * Text of a file written to sink in chunks of at most 255 bytes; the
     * status. An exception thrown by the sink stops the output and is
     * thrown on from here.
     */
    public static native int getTextStreamV5(byte[] file, OutputStream sink, VYRTextInfoV5 info)
        throws IOException;

    /** Text of one page written to sink; results as getPageTextV5. */
    public static native int getPageTextStreamV5(byte[] file, OutputStream sink, VYRTextInfoV5 info,
                                                   int page) throws IOException, VYRExceptionV5;
}
