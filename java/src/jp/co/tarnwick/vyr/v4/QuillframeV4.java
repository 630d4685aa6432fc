package jp.co.tarnwick.vyr.v4;

import java.io.IOException;
import java.io.OutputStream;

/**
 * Text and property extraction through the dispatcher library. Paths and
 * passwords are the bytes of the platform's file-name encoding, without a
 * terminating NUL. Text methods return the status of the plug-in protocol
 * (0 success, 3005 output cut at the limit, other values a failure); page
 * methods and file information throw VYRExceptionV4 instead. A null argument
 * throws NullPointerException. Every method may be called from several
 * threads at once, one document per call.
 *
 * The native library "vyrjava" is loaded from java.library.path; it finds
 * the dispatcher and the filters in its own folder.
 */
public final class QuillframeV4 {
    static {
        System.loadLibrary("vyrjava");
    }

    private QuillframeV4() {
    }

    /** Format, sub-format and country of a file. */
    public static native VYRfileInfoV4 getVYRFileInfoV4(byte[] file) throws VYRExceptionV4;

    /** Text of a file into the output file; the status. */
    public static native int getTextV4(byte[] file, byte[] output, VYRTextInfoV4 info);

    /**
     * Text of one page into the output file. Page 0 asks for the page count,
     * which is returned; any other page returns 0 on success.
     */
    public static native int getPageTextV4(byte[] file, byte[] output, VYRTextInfoV4 info, int page)
        throws VYRExceptionV4;

    /** Properties of a file into props (every field replaced, also on failure); the status. */
    public static native int getPropertyV4(byte[] file, VYRTextInfoV4 info, VYRPropertyV4 props);

    /** As getTextV4 for a password-protected file. */
    public static native int getPwdTextV4(byte[] file, byte[] output, VYRTextInfoV4 info,
                                            byte[] password);

    /** As getPageTextV4 for a password-protected file. */
    public static native int getPwdPageTextV4(byte[] file, byte[] output, VYRTextInfoV4 info, int page,
                                                byte[] password) throws VYRExceptionV4;

    /** As getPropertyV4 for a password-protected file. */
    public static native int getPwdPropertyV4(byte[] file, VYRTextInfoV4 info, VYRPropertyV4 props,
                                                byte[] password);

    /**
     * Text of a file written to sink in chunks of at most 255 bytes; the
     * status. An exception thrown by the sink stops the output and is
     * thrown on from here.
     */
    public static native int getTextStreamV4(byte[] file, OutputStream sink, VYRTextInfoV4 info)
        throws IOException;

    /** Text of one page written to sink; results as getPageTextV4. */
    public static native int getPageTextStreamV4(byte[] file, OutputStream sink, VYRTextInfoV4 info,
                                                   int page) throws IOException, VYRExceptionV4;
}
