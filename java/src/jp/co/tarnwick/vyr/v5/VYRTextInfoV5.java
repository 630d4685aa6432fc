package jp.co.tarnwick.vyr.v5;

import java.nio.charset.StandardCharsets;

/**
 * How a call converts: the output character set, the document's default
 * language, the byte order of 16- and 32-bit output, the option words, the
 * output limit and the cell separator. Names are bytes of at most 255; a
 * longer name makes the call fail with status 21.
 */
public class VYRTextInfoV5 {
    static {
        System.loadLibrary("vyrjava");
        initFIDs();
    }

    private static native void initFIDs();

    /** Output character set, e.g. "UTF-8", "UTF-16", "WINDOWS31J"; null reads as empty. */
    public byte[] GroupName;
    /** Default document language, e.g. "Japanese"; null reads as empty. */
    public byte[] DefLangName;
    /** Non-zero: 16- and 32-bit output units most significant byte first. */
    public int bBigEndian;
    /** Option bits; only the low 32 bits are passed. */
    public long Option;
    /** Second option word; only the low 32 bits are passed. */
    public long Option1;
    /** Output limit in bytes, in force with the limit option bit (0x400000). */
    public long Size;
    /** Cell separator character; only the low 16 bits are passed. */
    public int Csv_c;

    public VYRTextInfoV5() {
    }

    /** Output in the named character set for a document of the named language. */
    public VYRTextInfoV5(String groupName, String defLangName) {
        GroupName = groupName.getBytes(StandardCharsets.US_ASCII);
        DefLangName = defLangName.getBytes(StandardCharsets.US_ASCII);
    }
}
