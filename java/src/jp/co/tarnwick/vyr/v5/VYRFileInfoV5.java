package jp.co.tarnwick.vyr.v5;

import java.nio.charset.StandardCharsets;

/** What detection tells of a file: format, sub-format, country, format id and document class. */
public class VYRFileInfoV5 {
    /** Bytes of the format name, without a terminating NUL. */
    public final byte[] DocFormat;
    /** Bytes of the sub-format name, without a terminating NUL. */
    public final byte[] DocSubFormat;
    /** Bytes of the country name, without a terminating NUL; empty when none. */
    public final byte[] DocCountry;
    /** Detection's format id, 0 when unknown. */
    public final int FormatId;
    /** Detection's document class, -1 when unknown. */
    public final int DocClass;

    public VYRFileInfoV5(byte[] docFormat, byte[] docSubFormat, byte[] docCountry, int formatId,
                 int docClass) {
        DocFormat = docFormat;
        DocSubFormat = docSubFormat;
        DocCountry = docCountry;
        FormatId = formatId;
        DocClass = docClass;
    }

    @Override
    public String toString() {
        return new String(DocFormat, StandardCharsets.ISO_8859_1) + " / "
            + new String(DocSubFormat, StandardCharsets.ISO_8859_1) + " / "
            + new String(DocCountry, StandardCharsets.ISO_8859_1) + " (" + FormatId + ", "
            + DocClass + ")";
    }
}
